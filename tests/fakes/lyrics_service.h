#pragma once

// The lyrics service's answers as the end-to-end tests and the demo's
// services serve them: a record in the shape of its "api/get" answer (a
// search answers a list of them), and synced lines in LRC form.

#include "platform/value/value.h"

#include <QString>

#include <functional>

namespace tunora::test {

// A record of the song; `synced` null or empty for a song with plain
// lyrics only.
Value lyricsRecord(const QString& title, const QString& artist, int seconds, const QString& plain,
                   const QString& synced);

// `count` LRC lines `secondsApart` from 0:00 on, line i reading text(i).
QString lrcLines(int count, int secondsApart, const std::function<QString(int)>& text);

}  // namespace tunora::test
