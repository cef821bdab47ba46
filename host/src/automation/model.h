// The automation part's model as its sources share it: the objects the host
// holds and the menu bar's contents.
#pragma once

#include <memory>
#include <vector>

#include "object.h"

namespace arx::automation {

class PopupMenu;

struct Model {
    ~Model();
    bool available = true;
    Ref<IAcadApplication> application;
    std::vector<Ref<PopupMenu>> bar; // left to right
};

// The model in use, built from the settings on first use.
std::shared_ptr<Model> currentModel();

} // namespace arx::automation
