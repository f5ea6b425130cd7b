/*
 * Sets up the boot camp screen: four substitutions put the bc bitmaps in place of the tmain ones,
 * then Create gets the background and the six labels in order.
 */
#include "CampaignScreens.h"

CBootCampScreen::CBootCampScreen(const char* pszLabel1, const char* pszLabel2, const char* pszLabel3, const char* pszLabel4,
                                 const char* pszLabel5, const char* pszLabel6)
{
    AddTextureSubstitution("tmain1.bmp", "bc1.bmp");
    AddTextureSubstitution("tmain2.bmp", "bc2.bmp");
    AddTextureSubstitution("tmain3.bmp", "bc3.bmp");
    AddTextureSubstitution("tmain4.bmp", "bc4.bmp");
    const char* const apszLabels[6] = {pszLabel1, pszLabel2, pszLabel3, pszLabel4, pszLabel5, pszLabel6};
    Create("bootcamp.bmp", apszLabels);
}
