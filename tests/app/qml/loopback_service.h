#pragma once

// LoopbackMusicService (QML "Tunora.Testing"): a fake of the music service
// on 127.0.0.1 that the process-wide reachability checker probes while it
// exists, and a client of its own to fail a real request against it.
//
// up(): "/" answers at once. down(): "/" answers only after the probe and the
// client have given up, as a service out of reach looks. failRequest() sends
// a real GET through the music-service client, which stamps the process-wide
// connection-error time when it fails (that is: while down). On destruction
// the checker is left with no address, so it probes nothing afterwards.

#include <QObject>

#include <memory>

namespace tunora::app::test {

class LoopbackMusicService : public QObject {
    Q_OBJECT

  public:
    explicit LoopbackMusicService(QObject* parent = nullptr);
    ~LoopbackMusicService() override;

    Q_INVOKABLE void up();
    Q_INVOKABLE void down();
    Q_INVOKABLE void failRequest();
    // Whether a probe of the checker or a request of failRequest() is out.
    // Must be false when the fake goes: the client's requests use it.
    Q_INVOKABLE bool busy() const;
    // The checker's probes received so far.
    Q_INVOKABLE int probes() const;

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tunora::app::test
