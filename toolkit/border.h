// The border (`NewBorder`): a border shape either at a place of its own, or fitted around a group
// of its sibling widgets and fitted again after every layout of its window. It takes no touches
// and never takes a place in the layout.
#pragma once

#include <optional>

#include "toolkit/widget.h"

namespace kx {

class Border : public Widget {
 public:
  explicit Border(Toolkit& gui);

  bool reactsToTouch() const override { return false; }
  void _build() override;
  void _update() override;

  // The box, in the parent's units, that the members of the border's `group` cover: the visible
  // siblings of that group, or every visible sibling for "auto". Nothing when there is none.
  std::optional<Bounds> membersBox() const;
};

}  // namespace kx
