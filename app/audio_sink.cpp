/*
 * Plays sound files to their end, either through PulseAudio with libsndfile decoding them, or by
 * only recording their paths. make_system_audio_sink probes the server once and lets that answer
 * choose the kind of sink for every later call too. The recording sink shares its state between
 * the thread that plays and those that hold, release or query it, so each access takes m_lock; the
 * PulseAudio sink keeps no state and opens the file and a new stream for each play.
 */
#include "app/audio_sink.h"

#include "platform/folders.h"

#include <pulse/error.h>
#include <pulse/simple.h>
#include <sndfile.h>

#include <cstdint>

play_result null_audio_sink::play(const std::string& path, bool /*no_stop*/) {
    if (!FileExists(path))
        return play_result::unplayable;
    std::unique_lock guard(m_lock);
    // Set before the wait, so that another thread can see through playing() which file is being
    // held.
    m_playing = path;
    m_changed.notify_all();
    // The wait gives up m_lock while it sleeps, so hold(), release() and the queries still get
    // through; with m_hold false it returns at once.
    m_changed.wait(guard, [this] { return !m_hold; });
    m_playing.clear();
    m_played.push_back(path);
    m_changed.notify_all();
    return play_result::played;
}

std::vector<std::string> null_audio_sink::played() const {
    std::lock_guard guard(m_lock);
    return m_played;
}

std::string null_audio_sink::playing() const {
    std::lock_guard guard(m_lock);
    return m_playing;
}

void null_audio_sink::hold() {
    std::lock_guard guard(m_lock);
    m_hold = true;
}

void null_audio_sink::release() {
    std::lock_guard guard(m_lock);
    m_hold = false;
    m_changed.notify_all();
}

namespace {

// One playback stream per file, in the file's own rate and channel count, as 16-bit samples.
class pulse_audio_sink final : public AudioSink {
public:
    play_result play(const std::string& path, bool /*no_stop*/) override {
        // Only the sound thread plays, one file at a time, so nothing is ever playing when this is called.
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file)
            return play_result::unplayable;
        play_result result = play_result::unplayable;
        if (info.channels >= 1 && info.channels <= 8 && info.samplerate > 0) {
            pa_sample_spec spec{PA_SAMPLE_S16LE, static_cast<std::uint32_t>(info.samplerate),
                                static_cast<std::uint8_t>(info.channels)};
            int error = 0;
            pa_simple* stream = pa_simple_new(nullptr, "hayateban", PA_STREAM_PLAYBACK, nullptr, "sound", &spec,
                                              nullptr, nullptr, &error);
            if (stream) {
                // Reads count in frames, one sample per channel: a full stereo block is 4096
                // frames or 8192 shorts, and goes to the server as 4096 * 2 * 2 = 16384 bytes.
                std::vector<short> frames(4096 * static_cast<std::size_t>(info.channels));
                sf_count_t got;
                bool ok = true;
                while (ok && (got = sf_readf_short(file, frames.data(), 4096)) > 0)
                    ok = pa_simple_write(stream, frames.data(),
                                         static_cast<std::size_t>(got) * info.channels * sizeof(short),
                                         &error) >= 0;
                // Draining waits for what is still buffered; freeing the stream at once would cut
                // off the end of the sound.
                if (ok)
                    pa_simple_drain(stream, &error);
                pa_simple_free(stream);
                result = play_result::played;
            }
        }
        sf_close(file);
        return result;
    }
};

bool sound_server_answers() {
    pa_sample_spec spec{PA_SAMPLE_S16LE, 44100, 1};
    int error = 0;
    pa_simple* probe =
        pa_simple_new(nullptr, "hayateban", PA_STREAM_PLAYBACK, nullptr, "probe", &spec, nullptr, nullptr, &error);
    if (!probe)
        return false;
    pa_simple_free(probe);
    return true;
}

} // namespace

std::unique_ptr<AudioSink> make_system_audio_sink() {
    // Asked once per process: the view is built once, and a server that is not there does not appear later.
    static const bool answers = sound_server_answers();
    if (answers)
        return std::make_unique<pulse_audio_sink>();
    return std::make_unique<null_audio_sink>();
}
