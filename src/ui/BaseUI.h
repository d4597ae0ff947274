// What every user interface of the node offers: the orderly exit, the run
// loop and the terminated flag, and the console line and handler it uses.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "AppCore/IBaseHandler.h"

class TBaseUI {
public:
    // Shows one console line: the text and a TConsoleTextColor value.
    using TShowMessage = std::function<void(const std::string&, uint8_t)>;

    TBaseUI() = default;
    virtual ~TBaseUI() = default;
    TBaseUI(const TBaseUI&) = delete;
    TBaseUI& operator=(const TBaseUI&) = delete;

    // Starts the orderly exit with a message.
    virtual void ShutDown(std::string_view Msg) = 0;
    // Runs the UI until it is terminated.
    virtual void DoRun() = 0;
    virtual void DoTerminate() = 0;
    virtual bool GetTerminated() const = 0;
    virtual void DoUpdate() = 0;

    // The owner sets both before DoRun; they do not change while the UI runs.
    void SetShowMessage(TShowMessage AShowMessage) { FShowMessage = std::move(AShowMessage); }
    const TShowMessage& ShowMessage() const { return FShowMessage; }
    void SetHandler(std::shared_ptr<IBaseHandler> AHandler) { FHandler = std::move(AHandler); }
    const std::shared_ptr<IBaseHandler>& Handler() const { return FHandler; }

protected:
    TShowMessage FShowMessage;
    std::shared_ptr<IBaseHandler> FHandler;
};
