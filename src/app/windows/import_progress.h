#pragma once

// ImportProgress: what the import progress dialog shows of an import's
// sequence of states. The latest state's message (a catalogue link the
// build cannot import is said in the interface language); the progress fraction once
// a state counts a total (kept from then on when later states count none);
// whether the import completed or failed.
//
// listen() pumps the sequence to its end from a task that owns it: closing
// the dialog (release()) stops the showing, not the import, and states that
// come after that are dropped. A sequence that ends, or fails, without a
// complete or error state leaves the dialog as it is.

#include "services/import/import_service.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

namespace tunora::app {

class ImportProgress : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by Modals.importPlaylist")
    Q_PROPERTY(QString message READ message NOTIFY changed)
    // -1 while no total is known; else current / total.
    Q_PROPERTY(double progress READ progress NOTIFY changed)
    Q_PROPERTY(bool complete READ complete NOTIFY changed)
    Q_PROPERTY(bool failed READ failed NOTIFY changed)
    Q_PROPERTY(bool finished READ finished NOTIFY changed)

  public:
    explicit ImportProgress(QObject* parent = nullptr);

    void listen(services::ImportService::States states);
    // Shows one state (what listen() does with each).
    void show(const services::ImportState& state);
    // The dialog has closed: later states are dropped and this object goes
    // once the loop is back.
    Q_INVOKABLE void release();

    QString message() const { return message_; }
    double progress() const { return progress_; }
    bool complete() const { return complete_; }
    bool failed() const { return failed_; }
    bool finished() const { return complete_ || failed_; }
    bool released() const { return released_; }

  Q_SIGNALS:
    void changed();

  private:
    QString message_;
    double progress_ = -1;
    bool complete_ = false;
    bool failed_ = false;
    bool released_ = false;
};

}  // namespace tunora::app
