// Opens files, folders and links with the desktop's programs. Tests replace the opener to see what was asked.
#pragma once

#include <QUrl>

#include <functional>

using UrlOpener = std::function<bool(const QUrl&)>;
// Opens `url` (QDesktopServices unless a test set its own opener); false when nothing could open it.
bool OpenUrl(const QUrl& url);
void SetUrlOpener(UrlOpener opener);  // an empty opener restores the desktop's
