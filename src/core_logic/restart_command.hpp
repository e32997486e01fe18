#pragma once
#include <string>
#include <vector>

namespace tavelune {

// Remembers the arguments the process was started with; call once from main.
void simpan_argumen_proses(int argc, char** argv);

// The command that starts the kiosk again: the executable followed by the
// original arguments, never the program path a second time. The caller starts it
// with the application folder as working directory.
std::vector<std::string> perintah_jalankan_ulang();

}  // namespace tavelune
