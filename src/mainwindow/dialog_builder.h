// The dialog builder the windows of this folder use.
#pragma once

#include "mainwindow/stand_in_builder.h"
