#pragma once
// The dispatcher: what each valid frame from the device does, by its code. A ready frame
// asks the link to send the head of the queue; an answer is decoded (answers.h) and, when
// it matches the head on the line (sent and not yet answered), removes it, and the feature
// that owns the code (ILinkHandlers) is given the answer with that command. Answers too
// short for their fields count as no answer.
#include "link/answers.h"
#include "link/link_handlers.h"

namespace brimsel {

class DeviceLink;

// Acts on one valid frame body (length byte, code, payload) received on `link`.
void DispatchFrame(DeviceLink& link, ILinkHandlers& handlers, Bytes body);

}  // namespace brimsel
