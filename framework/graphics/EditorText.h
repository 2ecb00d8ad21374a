#pragma once

class IGraphics;
struct IRECT;
struct ITextStyle;

// The framework's own text: one line drawn into the editor's back buffer, or measured, with the style's
// cached font (Arial, Verdana ... as the system resolves them), without clipping.

// Draws the text within the rectangle, or with measure set places the rectangle around the text by the
// style's alignment (left: from L; centre: around the rectangle's centre; right: ending at R) with B := T +
// the text's height. A null or empty text answers true and does nothing; no font answers false.
bool DrawText(IGraphics* graphics, ITextStyle* style, const char* text, IRECT* rect, bool measure);
bool MeasureText(IGraphics* graphics, ITextStyle* style, const char* text, IRECT* rect);
