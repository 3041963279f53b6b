/*
 * Adds the service components to the type registry in one call and then registers the service
 * actions.
 */
#include "services/Module.h"

#include "engine/Reflection.h"
#include "engine/Prelude.h"
#include "services/AdManager.h"
#include "services/AdNetwork.h"
#include "services/BannerResizer.h"
#include "services/CoroutineHelper.h"
#include "services/InAppReviewController.h"
#include "services/LevelManager.h"
#include "services/MoxaloEventController.h"
#include "services/MoxaloSdk.h"
#include "services/RateUsPanel.h"
#include "services/ServiceActions.h"

// A component is registered here by its own line, so a new one needs both its header above and an
// Add call. MoxaloSdk is named without a namespace because it is not in StudioBrisko.
void RegisterServicesTypes() {
  TypeRegistry::Add<MoxaloSdk>();
  TypeRegistry::Add<StudioBrisko::LevelManager>();
  TypeRegistry::Add<StudioBrisko::CoroutineHelper>();
  TypeRegistry::Add<StudioBrisko::BKAdvertisementManager>();
  TypeRegistry::Add<StudioBrisko::AdManager>();
  TypeRegistry::Add<StudioBrisko::BannerResizer>();
  TypeRegistry::Add<StudioBrisko::MoxaloEventController>();
  TypeRegistry::Add<StudioBrisko::InAppReviewController>();
  TypeRegistry::Add<StudioBrisko::RateUsPanel>();
  StudioBrisko::RegisterServiceActions();
}
