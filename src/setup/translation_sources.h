// Moved to core/translation_sources.h; kept while callers move over.
#pragma once
#include "core/translation_sources.h"
