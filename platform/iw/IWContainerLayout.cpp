#include "IWContainerLayout.h"
