#pragma once
// Keeps every processor the bench may run on busy, as a desktop with other
// programs at work does: one spinning process for each, each in a session
// of its own (so the system shares the processors between them and the
// bench as it does between programs started apart). The processes end with
// this object, or with the bench however it ends.
#include <sys/types.h>
#include <vector>

class BusyProcessors {
public:
    BusyProcessors() = default;
    ~BusyProcessors() { stop(); }
    BusyProcessors(const BusyProcessors &) = delete;
    BusyProcessors &operator=(const BusyProcessors &) = delete;

    // Starts `count` spinning processes; false (and none left running) when
    // one could not be started.
    bool start(int count);
    // Ends every spinning process and waits for it.
    void stop();
    int running() const { return int(m_spinners.size()); }

    // The processors this process may run on.
    static int processorsAllowed();

private:
    std::vector<pid_t> m_spinners;
};
