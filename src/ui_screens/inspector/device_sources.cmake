# The Kamera and Printer sections.
