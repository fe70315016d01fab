#pragma once

// The failure box of the application: the title of every box, the text a
// failure shows, the box, and the guard around every event that shows it.

#include <QString>
#include <functional>
#include <string>

#include "conversion/Failures.h"

namespace marrowick {

// The title of every failure box; set once at start-up from the executable's name.
const QString& ApplicationTitle();
void SetApplicationTitle(const QString& title);

// The text a failure box shows for `message`: "." appended and control
// characters written out by the shared display rule, the bytes decoded as
// `encoding` says.
QString MessageText(const std::string& message, MessageEncoding encoding);

// Shows a failure's message in a stop box titled with the application title,
// its text as MessageText gives it; returns once it is dismissed.
void ShowFailure(const std::string& message,
                 MessageEncoding encoding = MessageEncoding::SystemCodePage);

// The event guard: runs `handler`, and when a failure leaves it, shows its
// message by ShowFailure and returns normally.
void RunGuarded(const std::function<void()>& handler);

}  // namespace marrowick
