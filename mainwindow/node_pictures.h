// The tree's three node pictures: 1 closed folder, 2 open folder, 3 document page.
#pragma once

#include "platform/image_list.h"

namespace mainwindow {

platform::ImageList nodePictures();

}  // namespace mainwindow
