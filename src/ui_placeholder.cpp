// Keeps the UI library non-empty while its folders are still empty.
namespace quorvane::ui { int placeholder = 0; }
