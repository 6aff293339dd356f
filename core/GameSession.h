#pragma once
#include <QByteArray>

// What one launch did to the game's files, written as it does it. The end of
// the game puts back exactly this, whatever the hut's messages say meanwhile.
struct LaunchRecord
{
    QByteArray GameRole;             // "HOST" or "CLIENT"
    bool LevelHeadersBackedUp = false;
};

// Whether a game is under way: from the launch's first step until the files
// are put back after the game. The exit, the hut and the game watch all read
// this one answer. Only its transitions write it: the launch begins a session,
// records what it installs and hands the started game to the watch; the watch
// ends it, and so does a launch whose game could not start.
class GameSession
{
public:
    enum class Phase { Idle, Launching, Running, Ending };

    Phase phase() const { return m_phase; }
    bool underWay() const { return m_phase != Phase::Idle; }
    bool running() const { return m_phase == Phase::Running; }
    const LaunchRecord &launched() const { return m_launched; }

    // Idle to Launching, with a fresh record. False, and nothing changes,
    // while a game is under way.
    bool begin(const QByteArray &role)
    {
        if (underWay())
            return false;
        m_phase = Phase::Launching;
        m_launched = LaunchRecord();
        m_launched.GameRole = role;
        return true;
    }

    // What the launch did; only while it runs.
    void levelHeadersBackedUp()
    {
        if (m_phase == Phase::Launching)
            m_launched.LevelHeadersBackedUp = true;
    }

    // Launching to Running: the game runs and is watched.
    void started()
    {
        if (m_phase == Phase::Launching)
            m_phase = Phase::Running;
    }
    // The files go back: after the game, or after a launch whose game did
    // not start. The record stays until ended().
    void ending()
    {
        if (m_phase == Phase::Launching || m_phase == Phase::Running)
            m_phase = Phase::Ending;
    }
    void ended()
    {
        if (m_phase != Phase::Ending)
            return;
        m_phase = Phase::Idle;
        m_launched = LaunchRecord();
    }

private:
    Phase m_phase = Phase::Idle;
    LaunchRecord m_launched;
};
