// Waiting in a test while Qt's events run (QTRY_* report to QTest, not to this test framework).
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

#include <functional>

// Runs events until `done` holds or `milliseconds` have passed; whether it holds.
inline bool WaitUntil(const std::function<bool()>& done, int milliseconds) {
  QDeadlineTimer deadline(milliseconds);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(20);
  }
  return true;
}
