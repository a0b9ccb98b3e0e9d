; Ciswwra sample: window shapes. The window becomes an ellipse, then gets a
; rectangular hole, then only its frame; the sample ends by itself.
#include "Ciswwra.as"

	screen 0, 240, 240
	title "ウィンドウの形"
	color 0, 128, 255
	boxf 0, 0, 240, 240
	color 255, 255, 255
	pos 60, 110
	mes "楕円のウィンドウ"

	wsrgn 0, 1			; an ellipse of the client size, from the window's corner
	wait 300			; three seconds

	pos 70, 70
	skelton 2, 100, 80		; a rectangular hole at the current position
	wait 300

	skelton 6, 0, 0			; only the frame and the caption remain
	wait 300
	end
