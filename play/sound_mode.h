#pragma once
// How a sound request meets the sounds already waiting in the sound player's queue.
enum class SoundMode : int {
    queue = 0,      // waits its turn in the queue (dropped when the ring is full)
    when_idle = 1,  // plays only when nothing is queued
    next = 2,       // plays before the next queued name
    replace = 3,    // drops the queue and plays
};
