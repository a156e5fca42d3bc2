/*
 * Sends every URL to the opener a test installed, or to QDesktopServices when none is set.
 */
#include "gui/core/shell_opener.h"

#include <QDesktopServices>

namespace {

UrlOpener& Opener() {
  static UrlOpener opener;
  return opener;
}

}  // namespace

bool OpenUrl(const QUrl& url) { return Opener() ? Opener()(url) : QDesktopServices::openUrl(url); }

void SetUrlOpener(UrlOpener opener) { Opener() = std::move(opener); }
