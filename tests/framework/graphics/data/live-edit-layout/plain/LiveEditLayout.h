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
	    // Backup original control pointers
		for (int i = 0; i < pGraphics->GetNControls(); i++) 
			originalPointers.push_back(pGraphics->GetControl(i));

	    // --------------------------------------------------------------------

        // class LayoutProbe 1
		pGraphics->GetControl(1)->Hide(false); 
		pGraphics->GetControl(1)->SetDrawRECT(IRECT(120, 110, 220, 160)); 
		pGraphics->GetControl(1)->SetTargetRECT(IRECT(120, 110, 220, 160)); 

        // class LayoutReadout 2
		pGraphics->GetControl(2)->Hide(true); 
		pGraphics->GetControl(2)->SetDrawRECT(IRECT(300, 100, 400, 150)); 
		pGraphics->GetControl(2)->SetTargetRECT(IRECT(300, 100, 400, 150)); 

        // class LayoutProbe 3
		pGraphics->GetControl(3)->Hide(false); 
		pGraphics->GetControl(3)->SetDrawRECT(IRECT(100, 300, 200, 350)); 
		pGraphics->GetControl(3)->SetTargetRECT(IRECT(110, 310, 190, 340)); 

        // class LayoutProbe 4
		pGraphics->GetControl(4)->Hide(true); 
		pGraphics->GetControl(4)->SetDrawRECT(IRECT(500, 400, 600, 450)); 
		pGraphics->GetControl(4)->SetTargetRECT(IRECT(500, 400, 600, 450)); 

	    // --------------------------------------------------------------------

	    // Reordering control layers
		pGraphics->ReplaceControl(0, originalPointers[0]); 
		pGraphics->ReplaceControl(2, originalPointers[1]); 
		pGraphics->ReplaceControl(3, originalPointers[2]); 
		pGraphics->ReplaceControl(1, originalPointers[3]); 
		pGraphics->ReplaceControl(4, originalPointers[4]); 
	}

	void SetGUIResizeLayout(IGraphics* pGraphics, IEffectGUIResize* pGUIResize)
	{
    }

private:
	std::vector <IControl*> originalPointers;
};
 #endif