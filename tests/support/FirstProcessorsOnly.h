#pragma once
// Lets the calling thread, and the threads it starts, run on only the first
// few of the processors it may run on, as `taskset` would; the processors it
// had are given back when this goes out of scope, however the test ends.
#ifdef __linux__
#include <sched.h>

class FirstProcessorsOnly {
public:
    explicit FirstProcessorsOnly(int count)
    {
        CPU_ZERO(&m_before);
        if (sched_getaffinity(0, sizeof(m_before), &m_before) != 0 || CPU_COUNT(&m_before) < count)
            return; // fewer processors than asked for: nothing changed
        cpu_set_t some;
        CPU_ZERO(&some);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE && kept < count; ++cpu) {
            if (CPU_ISSET(cpu, &m_before)) {
                CPU_SET(cpu, &some);
                ++kept;
            }
        }
        m_applied = sched_setaffinity(0, sizeof(some), &some) == 0;
    }
    ~FirstProcessorsOnly()
    {
        if (m_applied)
            sched_setaffinity(0, sizeof(m_before), &m_before);
    }
    FirstProcessorsOnly(const FirstProcessorsOnly &) = delete;
    FirstProcessorsOnly &operator=(const FirstProcessorsOnly &) = delete;

    // Whether the machine had that many and only they are allowed now.
    bool applied() const { return m_applied; }

private:
    cpu_set_t m_before;
    bool m_applied = false;
};
#endif
