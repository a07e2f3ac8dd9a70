#pragma once

#include "Picture.h"

namespace paint {

// The feedback screen's pictures (FeedbackPictures.cpp): the send button "send" and
// "send_selected", and the conversation's background tile "messages_tableview_background".
std::vector<Picture> feedbackPictures();

} // namespace paint
