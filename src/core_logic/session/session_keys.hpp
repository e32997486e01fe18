#pragma once

// Keys of the customer session record. Every screen reads and writes the same
// record; naming the keys once keeps a misspelt key from silently becoming a
// second, unread value.
namespace tavelune::session_key {

inline constexpr const char* CODE = "code";
inline constexpr const char* LAYOUT = "layout";
inline constexpr const char* LAYOUT_KEY = "layout_key";
inline constexpr const char* HARGA = "harga";
inline constexpr const char* QTY = "qty";
inline constexpr const char* PAID = "paid";
inline constexpr const char* PAYMENT_METHOD = "payment_method";
inline constexpr const char* SERVER_GROSS = "server_gross";
inline constexpr const char* BUNDLE_ID = "bundle_id";
inline constexpr const char* BUNDLE = "bundle";
inline constexpr const char* FRAME_ID = "frame_id";
inline constexpr const char* FRAME_COLOR = "frame_color";
inline constexpr const char* FRAME_TEMPLATE = "frame_template";
inline constexpr const char* FRAME_TEMPLATE_PATH = "frame_template_path";
inline constexpr const char* FRAME_SLOTS = "frame_slots";
inline constexpr const char* FRAME_SHOTS = "frame_shots";
// The photo count, fixed by the first photo: a template arriving later
// changes the windows of the strip, never the number of photos.
inline constexpr const char* SHOTS_FIXED = "shots_fixed";
inline constexpr const char* PHOTOS = "photos";
inline constexpr const char* RETAKES = "retakes";
inline constexpr const char* FILTER = "filter";
inline constexpr const char* FILTER_SPEC = "filter_spec";
inline constexpr const char* FILTER_INTENSITY = "filter_intensity";
inline constexpr const char* COMPOSED = "composed";
inline constexpr const char* OUTPUT_FILE = "output_file";
inline constexpr const char* PRINT_FILE = "print_file";
inline constexpr const char* DOWNLOAD_URL = "download_url";
inline constexpr const char* PRINTED = "printed";
inline constexpr const char* QUEUE_NUMBER = "queue_number";
// Set when the strip could not go into output/ and went to a fallback folder.
inline constexpr const char* OUTPUT_NOTE = "output_note";
// The server's number of the payment that paid the session: a session taken
// up again after a restart is checked against it.
inline constexpr const char* PAYMENT_ID = "payment_id";
// Which pairing the session was paid under (a fingerprint of the device
// token), kept only in the stored copy of a paid session.
inline constexpr const char* PAIRING_MARK = "pairing_mark";

}  // namespace tavelune::session_key

// Fields of the choice sent to the server for every price request and payment.
namespace tavelune::choice_key {

inline constexpr const char* LAYOUT_KEY = "layout_key";
inline constexpr const char* COPIES = "copies";
inline constexpr const char* FRAME_ID = "frame_id";
inline constexpr const char* BUNDLE_ID = "bundle_id";

}  // namespace tavelune::choice_key
