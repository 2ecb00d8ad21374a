// Do not edit. All of this is generated automatically 
// Layout of the plug-in's controls, written by the live layout editor.

#ifndef _LIVEEDITLAYOUT_
#define _LIVEEDITLAYOUT_

#include <vector>
#include "IGraphics.h" 
#include "IEffectGUIResize.h" 

class LiveEditLayout 
{ 
public: 
	LiveEditLayout() {} 
 
	~LiveEditLayout() {} 
 
	void SetDefaultViewLayout(IGraphics* pGraphics) 
	{ 
	}

	void SetGUIResizeLayout(IGraphics* pGraphics, IEffectGUIResize* pGUIResize)
	{

		// View Mode: (0) ------------------------------------------------------------------------------------------------
        // class LayoutBackground 0
		pGUIResize->LiveEditSetLayout(0, 0, 0, IRECT(0, 0, 935, 575), IRECT(0, 0, 935, 575), false);
        // class LayoutProbe 1
		pGUIResize->LiveEditSetLayout(0, 1, 1, IRECT(120, 110, 220, 160), IRECT(120, 110, 220, 160), false);
        // class LayoutReadout 2
		pGUIResize->LiveEditSetLayout(0, 2, 2, IRECT(300, 100, 400, 150), IRECT(300, 100, 400, 150), false);
        // class LayoutProbe 3
		pGUIResize->LiveEditSetLayout(0, 3, 3, IRECT(100, 300, 200, 350), IRECT(110, 310, 190, 340), false);
        // class LayoutProbe 4
		pGUIResize->LiveEditSetLayout(0, 4, 4, IRECT(500, 400, 600, 450), IRECT(500, 400, 600, 450), true);
		// End (0) -------------------------------------------------------------------------------------------------------


		// View Mode: (1) ------------------------------------------------------------------------------------------------
        // class LayoutBackground 0
		pGUIResize->LiveEditSetLayout(1, 0, 0, IRECT(0, 0, 935, 575), IRECT(0, 0, 935, 575), false);
        // class LayoutProbe 1
		pGUIResize->LiveEditSetLayout(1, 1, 1, IRECT(100, 100, 200, 150), IRECT(100, 100, 200, 150), false);
        // class LayoutReadout 2
		pGUIResize->LiveEditSetLayout(1, 2, 2, IRECT(320, 130, 420, 180), IRECT(330, 140, 410, 170), false);
        // class LayoutProbe 3
		pGUIResize->LiveEditSetLayout(1, 3, 4, IRECT(100, 300, 200, 350), IRECT(110, 310, 190, 340), true);
        // class LayoutProbe 4
		pGUIResize->LiveEditSetLayout(1, 4, 3, IRECT(500, 400, 600, 450), IRECT(500, 400, 600, 450), true);
		// End (1) -------------------------------------------------------------------------------------------------------

    }

private:
	std::vector <IControl*> originalPointers;
};
 #endif