// Small movies made for the player tests: a background colour and a number of empty frames.
#pragma once

#include <QByteArray>
#include <QColor>

struct FixtureMovie {
  QColor background{255, 0, 0};
  int frames = 10;
  int width = 200;  // pixels
  int height = 150;
  int version = 10;
  bool compressed = false;
};

// The movie's file bytes: FWS, or CWS with the body deflated.
QByteArray BuildMovie(const FixtureMovie& movie);
