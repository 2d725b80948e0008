#pragma once

// The demo's fault switches: each names a service and what it does wrong,
// "<service>-<kind>", plus "hostile" for hostile text. They are set at start
// (--fault) and switched while the demo runs (its control address, SIGUSR1).
//
//   services  music, video, media, images, lyrics, charts, releases,
//             catalogue, and "all" for every one of them
//   kinds     403        refused: 403 to every request (for media every
//                        range; its probe, a HEAD, still passes)
//             500        a server error
//             stall      the head never comes (media: the first 64 KiB of
//                        each range, then nothing, the connection open)
//             slow=N     every answer N seconds late (1 to 600)
//             empty      200 with an empty body
//             garbled    200 with bytes that cannot be read (media: bytes of
//                        the stream's length that are no audio)
//   hostile   markup, a remote image tag pointing at the demo's own
//             "/hostile.png", very long, right-to-left and emoji text in the
//             titles, artists and lyrics served

#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <optional>

namespace tunora::demo {

inline const QStringList kServices = {QStringLiteral("music"),    QStringLiteral("video"),
                                      QStringLiteral("media"),    QStringLiteral("images"),
                                      QStringLiteral("lyrics"),   QStringLiteral("charts"),
                                      QStringLiteral("releases"), QStringLiteral("catalogue")};

enum class FaultKind { Refused, ServerError, Stall, Slow, Empty, Garbled };

struct Fault {
    FaultKind kind = FaultKind::ServerError;
    std::chrono::seconds slowBy{0};  // Slow only
};

class Faults {
  public:
    // Sets the switch `name`; false (nothing changed) for a name that is not
    // one. A later switch of a service takes the place of its earlier one.
    bool set(const QString& name);
    // Clears the switch `name` (as set, "music-500"), or every switch for
    // "all"; false for a name that is not set.
    bool clear(const QString& name);
    void clearAll();
    // A control request's switches: those to clear, then those to set (so
    // that clearing "all" and setting one leaves that one). Gives back what
    // it could not do, a line each.
    QStringList apply(const QStringList& clears, const QStringList& sets);

    // The fault that `service` serves now, if any.
    std::optional<Fault> of(const QString& service) const;
    bool hostile() const { return hostile_; }
    // The switches set, in a stable order ("none" when there are none).
    QString describe() const;

    // The switches SIGUSR1 steps through, one at a time, after none.
    static const QStringList& cycle();

  private:
    std::map<QString, std::pair<QString, Fault>> byService_;  // service -> (name, fault)
    bool hostile_ = false;
};

// The fault a switch's kind names ("403", "slow=3"); nullopt for one that is
// not a kind.
std::optional<Fault> parseKind(const QString& kind);

}  // namespace tunora::demo
