// The headless window: the picture lives in memory and nothing else happens;
// pump() hands the posted and injected messages to the procedure.
#include "window_backends.h"

namespace platform {

namespace {

class Headless_window : public Window {
public:
    Headless_window(const Window_config& config, Window_procedure procedure) : Window(config, std::move(procedure)) {}

    Window_kind kind() const override { return Window_kind::headless; }

    void show(bool visible) override { visible_ = visible; }

    bool pump(uint32_t wait_ms) override {
        if (destroyed()) return false;
        if (wait_ms != 0 && !has_posted()) wait_posted(wait_ms);
        deliver_posted();
        return !destroyed();
    }

protected:
    void wake() override {}  // wait_posted() wakes on the queue's own signal
};

}  // namespace

std::unique_ptr<Window> create_headless_window(const Window_config& config, Window_procedure procedure) {
    return std::make_unique<Headless_window>(config, std::move(procedure));
}

}  // namespace platform
