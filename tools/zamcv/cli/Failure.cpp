// Failure: the exceptions a run may end with, sorted into lines and exit codes.
#include "cli/Failure.h"

#include "cli/Signals.h"
#include "detail/UserError.h"

#include <opencv2/core.hpp>

#include <exception>
#include <new>
#include <system_error>

namespace zamcv {

namespace {

// Under a limit on the address space (ulimit -v), as std::bad_alloc or OpenCV's own error.
const char* const noMemory = "not enough memory for this input";

}  // namespace

Failure currentFailure()
{
    try {
        throw;
    } catch (const UserError& error) {
        return {error.what(), 2};
    } catch (const Interrupted& stop) {
        return {stop.what(), stop.exitCode()};
    } catch (const std::bad_alloc&) {
        return {noMemory, 2};
    } catch (const std::system_error& error) {
        if (error.code() != std::errc::resource_unavailable_try_again)
            return {error.what(), 1};
        return {"cannot start a thread: " + error.code().message() + " (try --sequential)", 2};
    } catch (const cv::Exception& error) {
        if (error.code == cv::Error::StsNoMem)
            return {noMemory, 2};
        return {"OpenCV failed: " + error.err, 1};
    } catch (const std::exception& error) {
        return {error.what(), 1};
    }
}

}  // namespace zamcv
