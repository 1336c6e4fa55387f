// The rule lives with the other pure text rules, so that the host services print by it too.
#pragma once

#include "text/control_picture.h"
