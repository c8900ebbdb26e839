#include "RecordingSiteControl.h"
