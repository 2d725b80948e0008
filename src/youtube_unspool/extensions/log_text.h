#pragma once

#include <QString>

namespace tunora::unspool {

// `text` with the query and fragment of every http(s) address in it left out:
//
//   "GET https://media.example/videoplayback?expire=1&ip=10.0.0.7&sig=AB12 failed"
//   "GET https://media.example/videoplayback failed"
//
// The service's stream and manifest addresses carry a signature and the
// client's own address in their query, and failure texts quote whole
// addresses, so every line stream resolution logs goes through this.
QString withoutQueries(const QString& text);

}  // namespace tunora::unspool
