#pragma once

#include "LibraryController.h"

// The library controller of the program without a window: showing only counts.
class HeadlessLibraryController : public LibraryController {
public:
    void show() override { ++m_showCount; }

    int showCount() const { return m_showCount; }

private:
    int m_showCount = 0;
};
