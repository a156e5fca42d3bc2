// QScintilla's headers, which use Qt's keyword macros; the program is built without them (QT_NO_KEYWORDS).
#pragma once

#include <QObject>

#define slots Q_SLOTS
#define signals Q_SIGNALS
#include <Qsci/qscilexerjavascript.h>
#include <Qsci/qsciscintilla.h>
#undef slots
#undef signals
