// Temporary stand-in for the real platform while it is being built; removed
// once the real one is merged.
#pragma once

#include <functional>
#include <memory>

#include "platform/platform.h"

class QWidget;

namespace lampgrid {

class LinuxPlatform {
public:
    LinuxPlatform();
    ~LinuxPlatform();
    Platform platform();
    void setSink(EventSink* sink);
    void setSync(std::function<void()> sync);
    void setDialogParent(QWidget* parent);
    void clearColumns();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

}  // namespace lampgrid
