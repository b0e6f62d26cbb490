#include "app/sound_player.h"

#include "app/function_thread.h"

#include <chrono>
#include <thread>

bool SoundQueue::push(const std::string& name) {
    std::lock_guard guard(m_lock);
    int next = (m_write + 1) % slot_count;
    if (next == m_read)
        return false;
    m_names[m_write] = name;
    m_write = next;
    return true;
}

bool SoundQueue::peek(std::string& name) const {
    std::lock_guard guard(m_lock);
    if (m_read == m_write)
        return false;
    name = m_names[m_read];
    return true;
}

bool SoundQueue::pop(std::string& name) {
    std::lock_guard guard(m_lock);
    if (m_read == m_write)
        return false;
    name = std::move(m_names[m_read]);
    m_names[m_read].clear();
    m_read = (m_read + 1) % slot_count;
    return true;
}

bool SoundQueue::pop_if_head(const std::string& name) {
    std::lock_guard guard(m_lock);
    if (m_read == m_write || m_names[m_read] != name)
        return false;
    m_names[m_read].clear();
    m_read = (m_read + 1) % slot_count;
    return true;
}

void SoundQueue::clear() {
    std::lock_guard guard(m_lock);
    for (; m_read != m_write; m_read = (m_read + 1) % slot_count)
        m_names[m_read].clear();
}

bool SoundQueue::empty() const {
    std::lock_guard guard(m_lock);
    return m_read == m_write;
}

int SoundQueue::size() const {
    std::lock_guard guard(m_lock);
    return (m_write - m_read + slot_count) % slot_count;
}

namespace {
constexpr auto poll_interval = std::chrono::milliseconds(50);
}

SoundPlayer::SoundPlayer(std::unique_ptr<AudioSink> sink) : m_sink(std::move(sink)) {
    if (!m_sink)
        m_sink = std::make_unique<null_audio_sink>();
    // Normal priority: sounds must keep pace with the game.
    m_thread = std::make_unique<function_thread>(false, [this] { Run(); });
    m_thread->resume();
}

SoundPlayer::~SoundPlayer() {
    Stop();
}

void SoundPlayer::Play(const std::string& path, SoundMode mode) {
    switch (mode) {
    case SoundMode::queue:
        m_queue.push(path);
        return;
    case SoundMode::replace:
        m_queue.clear();
        break;
    case SoundMode::when_idle:
    case SoundMode::next:
        break;
    default:
        return;
    }
    std::lock_guard guard(m_queue.mutex());
    m_pending = true;
    m_mode = mode;
    m_path = path;
}

void SoundPlayer::Stop() {
    if (m_thread) {
        m_stop.store(true, std::memory_order_relaxed);
        m_thread->join();
        m_thread.reset();
    }
    m_queue.clear();
    std::lock_guard guard(m_queue.mutex());
    m_pending = false;
    m_path.clear();
}

bool SoundPlayer::TakeRequest(SoundMode& mode, std::string& path) {
    std::lock_guard guard(m_queue.mutex());
    if (!m_pending)
        return false;
    m_pending = false;
    mode = m_mode;
    path = std::move(m_path);
    m_path.clear();
    return true;
}

void SoundPlayer::PlayRequest() {
    SoundMode mode;
    std::string path;
    if (TakeRequest(mode, path))
        m_sink->play(path, false); // a missing file is skipped silently
}

void SoundPlayer::Run() {
    auto stopping = [this] { return m_stop.load(std::memory_order_relaxed); };
    auto request_pending = [this] {
        std::lock_guard guard(m_queue.mutex());
        return m_pending;
    };
    while (!stopping()) {
        // Idle: any pending request plays (mode 1 only ever plays here, on an empty queue).
        while (m_queue.empty()) {
            std::this_thread::sleep_for(poll_interval);
            PlayRequest();
            if (stopping())
                return;
        }
        std::string name;
        while (m_queue.peek(name)) {
            if (request_pending()) {
                std::this_thread::sleep_for(poll_interval);
            } else {
                play_result result = m_sink->play(name, true);
                if (result == play_result::busy)
                    std::this_thread::sleep_for(poll_interval); // stays at the head, tried again
                else
                    m_queue.pop_if_head(name); // played, or a file that can never play: not retried
            }
            SoundMode mode;
            std::string path;
            if (TakeRequest(mode, path) && mode != SoundMode::when_idle)
                m_sink->play(path, false); // modes 2 and 3 play before the next queued name
            if (stopping())
                return;
        }
    }
}
