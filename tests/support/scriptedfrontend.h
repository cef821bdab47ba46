// A front end for tests: records what the core shows and answers modals from
// a queue of prepared answers.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "seam/frontend.h"

namespace arx::test {

class ScriptedFrontEnd : public FrontEnd {
public:
    // One prepared input: run when the core waits, with the innermost modal.
    using Input = std::function<void(Modal&)>;

    ScriptedFrontEnd() { setFrontEnd(this); }
    ~ScriptedFrontEnd() override { setFrontEnd(nullptr); }

    // Answers the next message box with this control id.
    void answer(int id)
    {
        inputs.push_back([id](Modal& m) { m.end(id); });
    }

    void print(std::wstring_view text) override { printed += text; }
    void reportError(std::wstring_view text) override { errors.emplace_back(text); }
    void modalBegin(Modal& modal) override
    {
        if (auto* box = dynamic_cast<MessageBoxModal*>(&modal))
            boxes.push_back({box->caption, box->text, box->style});
    }
    void modalEnd(Modal&) override {}
    bool waitForInput() override
    {
        if (inputs.empty() || topModal() == nullptr)
            return false;
        Input next = std::move(inputs.front());
        inputs.pop_front();
        next(*topModal());
        return true;
    }

    struct Box {
        std::wstring caption;
        std::wstring text;
        unsigned style;
    };
    std::deque<Input> inputs;
    std::wstring printed;
    std::vector<std::wstring> errors;
    std::vector<Box> boxes;
};

} // namespace arx::test
