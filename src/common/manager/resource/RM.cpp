/*
 * Routes each record to the manager registered for its type and holds the CSV and picture
 * managers' own steps. add() finds the manager and calls its push(); a CSV record then goes on to
 * DM::importVo(), and a loaded picture's pixels go into BitFactory. remove() uses the same lookup,
 * and the picture manager drops its cached pixels before the base disposes the record.
 */
#include "common/manager/resource/RM.h"

#include "common/manager/data/DM.h"
#include "engine/display/Bitmap.h"
#include "mkit/display/BitFactory.h"
#include "mkit/utils/debug/CT.h"

#include <stdexcept>

namespace common {

RM::RM() {
    // jpg and png share one manager, so a jpg and a png record with the same id replace each
    // other.
    map_ = {{"swf", swf_}, {"xml", xml_}, {"jpg", pic_},  {"png", pic_},
            {"csv", csv_}, {"mp3", snd_}, {"byte", byte_}};
}

void RM::add(const std::shared_ptr<ResourceVo>& r) {
    if (!r)
        return;
    if (auto m = getMng(r->type)) {
        m->push(r);
        return;
    }
    // Nothing can read such a record; say so instead of dropping it silently.
    mkit::CT::trace("资源" + r->id + "的类型[" + r->type + "]没有对应的管理器");
}

void RM::remove(const std::shared_ptr<ResourceVo>& r) {
    if (!r)
        return;
    if (auto m = getMng(r->type))
        m->remove(r->id);
}

std::shared_ptr<BaseResourceManager> RM::getMng(const std::string& type) const {
    auto it = map_.find(type);
    return it == map_.end() ? nullptr : it->second;
}

std::shared_ptr<mkit::Csv> CsvManager::getCSV(const std::string& id) const {
    auto r = getResource(id);
    if (!r)
        return nullptr;
    auto csv = std::make_shared<mkit::Csv>();
    if (auto text = r->dataIf<std::string>())
        csv->csvDecode(*text);
    return csv;
}

void CsvManager::push(const std::shared_ptr<ResourceVo>& r) {
    // The record must be in the pool first, because importVo() reads it back by id through
    // getCSV().
    BaseResourceManager::push(r);
    if (r)
        DM::getInstance()->importVo(r);
}

void PicManager::push(const std::shared_ptr<ResourceVo>& r) {
    if (!r)
        return;
    BaseResourceManager::push(r);
    if (!r->loaded())
        return;
    // Pixels come either inside a Bitmap display object or as bare BitmapData; anything else
    // leaves the pointer null and ends in the throw below.
    std::shared_ptr<engine::BitmapData> pixels;
    if (auto obj = r->dataIf<std::shared_ptr<engine::DisplayObject>>()) {
        if (auto bmp = std::dynamic_pointer_cast<engine::Bitmap>(*obj))
            pixels = bmp->bitmapData();
    } else if (auto bd = r->dataIf<std::shared_ptr<engine::BitmapData>>()) {
        pixels = *bd;
    }
    if (!pixels)
        throw std::runtime_error("config.xml中[" + r->src + "]文件的文件类型是[" + r->type +
                                 "],是否出错？");
    mkit::BitFactory::mappingBitmapData(r->id, pixels);
}

std::shared_ptr<engine::Bitmap> PicManager::getPIC(const std::string& id) const {
    if (!getResource(id))
        return nullptr;
    auto& cache = mkit::BitFactory::bitmapdataData();
    auto it = cache.find(id);
    return engine::make<engine::Bitmap>(it == cache.end() ? nullptr : it->second);
}

std::shared_ptr<ResourceVo> PicManager::remove(const std::string& id) {
    auto it = pool.find(id);
    // The record is asked before the base call, which disposes and erases it; only loaded records
    // had pixels mapped.
    if (it != pool.end() && it->second->loaded())
        mkit::BitFactory::removeBitmapDataMapping(id);
    return BaseResourceManager::remove(id);
}

} // namespace common
