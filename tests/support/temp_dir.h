#pragma once

// A temporary folder removed with everything in it when the object dies.

#include <QString>
#include <QTemporaryDir>

namespace tunora::test {

class TempDir {
  public:
    TempDir();
    const QString& path() const { return path_; }
    // The path of a name inside the folder.
    QString file(const QString& name) const;

  private:
    QTemporaryDir dir_;
    QString path_;
};

// Writes bytes to a file, creating its folders; fails the test on error.
void writeFile(const QString& path, const QByteArray& bytes);
QByteArray readFile(const QString& path);

}  // namespace tunora::test
