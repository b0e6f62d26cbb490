#pragma once
// SoundPlayer: plays wav files one after another on its own thread, so piece sounds, voices and byo-yomi calls
// never block the board. Callers hand over a path and a mode and return at once.
#include "app/audio_sink.h"
#include "app/function_thread.h"
#include "play/sound_mode.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>

// A ring of 1024 file names, at most 1023 waiting (full when write + 1 == read). Every operation takes the
// ring's mutex.
class SoundQueue {
public:
    static constexpr int slot_count = 1024;
    // Appends a name; returns false (and drops it) when the ring is full.
    bool push(const std::string& name);
    // Copies the name at the head; returns false when empty.
    bool peek(std::string& name) const;
    // Removes the head, copying it; returns false when empty.
    bool pop(std::string& name);
    // Removes the head when it is still `name` (the head may have changed while name was played); returns
    // whether it did.
    bool pop_if_head(const std::string& name);
    // Drops every waiting name.
    void clear();
    bool empty() const;
    // How many names wait.
    int size() const;
    // The mutex also guards the player's immediate request.
    std::mutex& mutex() const { return m_lock; }

private:
    mutable std::mutex m_lock;
    std::array<std::string, slot_count> m_names;
    int m_write = 0;
    int m_read = 0;
};

class SoundPlayer {
public:
    // Starts the sound thread, playing through sink (the system's sink when none is given).
    explicit SoundPlayer(std::unique_ptr<AudioSink> sink = make_system_audio_sink());
    // Stops the thread; a sound being played is played to its end first.
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Plays or queues a sound by the mode; a value outside the modes does nothing. A new request of a mode other
    // than queue replaces one still pending. Never waits for a sound.
    void Play(const std::string& path, SoundMode mode);
    // Ends the thread (waiting for the sound being played) and empties the queue and the request; idempotent.
    void Stop();
    // The sink the player plays through.
    AudioSink& sink() { return *m_sink; }
    // The queue, for tests and for callers that want to know whether sounds wait.
    const SoundQueue& queue() const { return m_queue; }

private:
    void Run();
    bool TakeRequest(SoundMode& mode, std::string& path);
    void PlayRequest();

    std::unique_ptr<AudioSink> m_sink;
    SoundQueue m_queue;
    std::atomic<bool> m_stop{false};
    // The immediate request, guarded by the queue's mutex.
    bool m_pending = false;
    SoundMode m_mode = SoundMode::queue;
    std::string m_path;
    std::unique_ptr<function_thread> m_thread;
};
