# The Tampilan section: page controls.
