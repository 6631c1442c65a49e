// Keeps the media library non-empty until the playback back end exists.
namespace quorvane::media { int placeholder = 0; }
