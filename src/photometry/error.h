#pragma once

#include "base/photometry_error.h"

namespace oreth::photometry {

// The photometric failure lives below every module that reports it; these are its names here.
using base::code;
using base::photometry_error_kind_count;
using base::PhotometryError;
using base::PhotometryErrorKind;
using base::PResult;

}  // namespace oreth::photometry
