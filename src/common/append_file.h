#pragma once

#include <QByteArray>
#include <QString>

namespace velmarin {

// Appends `data` to the file at `path` in one write, creating the file when missing; when the
// file is new (empty), `header` goes first. The file is opened and closed again on every call, so
// the bytes are in it when the call returns. Logs call this for every row, several times a second
// per board, so it uses the fewest system calls the platform allows. Returns false on any failure.
// Not synchronised: callers serialise appends to one file.
bool append_to_file(const QString& path, const QByteArray& data, const QByteArray& header = {});

}  // namespace velmarin
