#pragma once
// Cameras that show a video file of any container and codec FFmpeg's
// libraries decode, in one of two ways:
//   played:         by the pictures' presentation times on the session clock
//                   from the first grab, as a recording plays; pictures that
//                   fell due between two grabs are skipped, and the last one
//                   stays up at the end.
//   frame by frame: every picture exactly once, one a grab, whatever the
//                   clock says, so a scan examines the whole video; past the
//                   last picture grabs deliver nothing and the camera has
//                   finished.
// Both deliver pictures upright at the video's own size.

#include "platform/host/camera.h"

#include <memory>
#include <string>

namespace host {

// Both open the video and decode its first picture at once, so a missing
// file, a file that is no video or a video that does not decode fails here
// with a CameraError, never later at a grab.
std::unique_ptr<Camera> open_video_camera(const std::string& path);
std::unique_ptr<Camera> open_frames_camera(const std::string& path);

}  // namespace host
