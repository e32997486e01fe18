#pragma once
#include <QPoint>
#include <QRect>
#include <QSize>
#include <vector>

namespace tavelune {

// Where an element's name tag goes. A tag that leaves the page is cut off and
// one that covers another tag hides which element it names, so these two
// always hold when the page has room at all: the tag stays inside `page` and
// clear of `tags` (the tags already placed). Within that it prefers, in order,
// a candidate that covers none of `content` either (the screen's texts, the
// other handles), a candidate moved onto the page, the same moved on down or
// up past the tags in its way, and last any free spot of the page.
QPoint tag_spot(const std::vector<QPoint>& candidates, QSize size, const std::vector<QRect>& tags,
                const std::vector<QRect>& content, QRect page);

}  // namespace tavelune
