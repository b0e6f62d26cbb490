#pragma once
// Where the sound player's wav files go. play() is synchronous: it returns when the sound has ended.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

enum class play_result {
    played,     // the sound was played to its end
    busy,       // the device refused for now; try again later
    unplayable, // the file is missing or not a sound the sink can play
};

class AudioSink {
public:
    virtual ~AudioSink() = default;
    // Plays the wav file at path to its end. no_stop: refuse (busy) rather than cut a sound already playing.
    virtual play_result play(const std::string& path, bool no_stop) = 0;
};

// Plays nothing and records what it was asked to play; used when no sound server answers and in tests. A path
// that names no readable file is unplayable, as with a real device. hold() makes every play wait until
// release(), so a test can keep the player busy while it fills the queue.
class null_audio_sink final : public AudioSink {
public:
    play_result play(const std::string& path, bool no_stop) override;
    // The paths played so far, in order.
    std::vector<std::string> played() const;
    // The path being played while held, or empty.
    std::string playing() const;
    void hold();
    void release();

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_played;
    std::string m_playing;
    bool m_hold = false;
};

// The sink for this machine: libsndfile and the PulseAudio simple API (PipeWire answers it too) when a sound
// server answers, else a null sink.
std::unique_ptr<AudioSink> make_system_audio_sink();
