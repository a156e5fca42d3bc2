// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <QString>

class CScratchDir {
 public:
  CScratchDir();
  ~CScratchDir();
  CScratchDir(const CScratchDir&) = delete;
  CScratchDir& operator=(const CScratchDir&) = delete;

  // With its trailing '/'.
  const QString& Path() const { return m_path; }
  // Path() + name, its folders made.
  QString File(const QString& name) const;

 private:
  QString m_path;
};

// The whole content of a file; empty when it cannot be read.
QByteArray ReadWholeFile(const QString& path);
bool WriteWholeFile(const QString& path, const QByteArray& bytes);
